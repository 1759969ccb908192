/*
 * Hands out one high-resolution printer, built on the first call.
 */
#include "support/ui/ApplicationPrinter.h"

#include <QPrinter>

QPrinter& ApplicationPrinter()
{
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}
