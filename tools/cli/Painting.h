#pragma once

// Commands that paint (a printed report, a chart) need Qt's fonts and
// painters, and with them an application object. StartPainting creates one
// on first use, on the offscreen platform when no display is there, and
// keeps it until the program ends; commands that do not paint never pay
// for it.

void StartPainting();
