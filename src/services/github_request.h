// SPDX-License-Identifier: MIT
#pragma once

#include "services/http_request.h"

//! One request to GitHub as GithubApi sends it; the token, the user agent and the inactivity limit
//! are added there.
using GithubRequest = HttpRequest;
