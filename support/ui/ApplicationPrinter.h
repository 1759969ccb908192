#pragma once

// The application's printer: one printer object for the whole program, as
// the user last set it up. The report's print dialog changes it; the chart
// window prints on it as it stands. With no printer installed it writes PDF.

class QPrinter;

// Created on first use, at high resolution; lives until the program ends.
QPrinter& ApplicationPrinter();
