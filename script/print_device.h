// The print device: the file slot that printed text goes to between PRINTBEGIN and PRINTEND.
#pragma once

#include <string_view>

namespace korva::script {

bool PrintDeviceOpen();
// Writes the text as given (line ends included) to the print device; false when none is open.
bool PrintDeviceWrite(std::string_view text);
// Ends the print job (PRINTEND, and the program's end): a printer command gets the end of its
// input and is waited for.
void PrintDeviceClose();

} // namespace korva::script
