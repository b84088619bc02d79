// SPDX-License-Identifier: MIT
#pragma once

class QQmlEngine;

//! Lets `engine` import Velmo's QML modules (Velmo, Velmo.Common, Velmo.Home, ...), which the program
//! carries in its resources under qrc:/<uri as a path>/. Their types register when QML first imports
//! them, from the modules' plugins linked into the program.
void findVelmoQmlModules(QQmlEngine &engine);
