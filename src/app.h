// SPDX-License-Identifier: MIT
#pragma once

//! The start-up sequence: test mode, settings, registry, the application view under the guarded
//! run, and the window set-up. Returns the process's exit code.
int runVelmo(int argc, char **argv);
