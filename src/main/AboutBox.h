// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class TfrmMain;

// "About Hollyvane": the version, the licence and the folder that holds the vault's files.
void ShowAbout(TfrmMain &window);
