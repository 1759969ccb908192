#pragma once

// The program's windows and its serial data module, created once at start
// in a fixed order and kept until the end.

// Creates frmMain, AsyncSerialPort, frmPrintProgress, dlgAnalysis, frmGaps
// and frmTmGraph, in that order.
void CreateApplicationWindows();

// Destroys frmTmGraph, frmGaps, dlgAnalysis and frmPrintProgress (those
// that exist), the report window's own windows before it, and sets them to
// nullptr.
void DestroyReportWindows();

// Destroys them all again, the data module (and with it the open port) last
// but one, the main window last.
void DestroyApplicationWindows();
