#pragma once

// The program's windows and its serial data module, created once at start
// in a fixed order and kept until the end.

// Creates frmMain, AsyncSerialPort, frmPrintProgress, dlgAnalysis, frmGaps
// and frmTmGraph, in that order.
void CreateApplicationWindows();

// Destroys them again, the data module (and with it the open port) last
// but one, the main window last.
void DestroyApplicationWindows();
