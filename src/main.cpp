// SPDX-License-Identifier: MIT
#include "ui/app/startup.h"

int main(int argc, char **argv)
{
    return runVelmo(argc, argv);
}
