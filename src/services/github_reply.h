// SPDX-License-Identifier: MIT
#pragma once

#include "services/http_reply.h"

//! What came back for one request to GitHub; GithubErrors reads it.
using GithubReply = HttpReply;
