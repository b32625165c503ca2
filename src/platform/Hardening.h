// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Keeps the secrets in this process's memory from other processes of the same user: no core
// dump is written, and the process cannot be traced or have its memory read through /proc.
// Called first thing at start; true when both took effect.
bool HardenProcess();
