#pragma once
// Plugs the screens of every subsystem into the shell's slots.

void installShellParts();
