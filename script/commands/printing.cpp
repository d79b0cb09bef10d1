// Printing: "lpt1" (the default) goes to the printer command of korvane.ini ([Print]
// Command=, "lp" unless set) when it can run, else to a new file in the current folder that
// stderr names; any other name is a file or device written as it is.
#include <cstdio>
#include <filesystem>
#include <string>

#include "file_slots.h"
#include "handlers.h"
#include "interpreter.h"
#include "platform/processes.h"
#include "platform/settings.h"
#include "print_device.h"

namespace korva::script {

namespace fs = std::filesystem;
namespace pf = korva::platform;

namespace {

constexpr uint32_t kPrintBuffer = 3072;

struct PrintDevice {
    int slot = -1;
    uint64_t serial = 0; // the slot must still hold the device: FILECLOSE may have closed it
    int process = 0;     // the printer command, waited for at the end
} device;

BufferedFile* DeviceFile() {
    if (device.slot < 0) return nullptr;
    return FileSlotSerial(device.slot) == device.serial ? FileSlot(device.slot) : nullptr;
}

bool IsPrinterName(std::string name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return name == "lpt1" || name == "lpt1:";
}

int OpenPrinterCommand(const std::string& command) {
    int process = 0;
    const int input = pf::StartWithInput(command, process);
    if (input < 0) return kNoSlot;
    const int slot = FileSlotAdopt(BufferedFileAdopt(input, "lpt1", kPrintBuffer));
    if (slot == kNoSlot)
        pf::WaitProcess(process); // its input was closed with the file
    else
        device.process = process;
    return slot;
}

// A new file in the current folder for a printer that is not there.
int OpenPrintFile() {
    for (int n = 1; n < 1000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "lpt1-%03d.txt", n);
        // Opening matches an existing name without regard to case and would empty that file:
        // a name taken in any case is passed over.
        if (!ResolveFileName(name, false).empty()) continue;
        const std::string path = ResolveFileName(name, true);
        if (path.empty()) return kNoSlot;
        const int slot = FileSlotOpen(path.c_str(), SlotCreate);
        if (slot != kNoSlot) {
            std::error_code ec;
            std::fprintf(stderr, "korvascript: no printer command; printing to %s\n",
                         fs::absolute(path, ec).c_str());
        }
        return slot;
    }
    return kNoSlot;
}

int OpenDevice(const std::string& name) {
    if (!IsPrinterName(name)) return FileSlotOpen(name.c_str(), SlotCreate);
    const std::string command = pf::ProfileString("Print", "Command", "lp");
    // A sandboxed run starts no program: its printing stays in its folder.
    if (FileSandbox().empty() && !command.empty() && pf::ProgramExists(command)) {
        const int slot = OpenPrinterCommand(command);
        if (slot != kNoSlot) return slot;
    }
    return OpenPrintFile();
}

} // namespace

bool PrintDeviceOpen() {
    return DeviceFile() != nullptr;
}

bool PrintDeviceWrite(std::string_view text) {
    BufferedFile* file = DeviceFile();
    if (!file) return false;
    BufferedFileWrite(file, text.data(), uint32_t(text.size()));
    return true;
}

void PrintDeviceClose() {
    if (DeviceFile()) FileSlotClose(device.slot);
    pf::WaitProcess(device.process);
    device = PrintDevice{};
}

void Cmd_PRINTBEGIN() {
    // The name is read even when a device is open, so that a repeated PRINTBEGIN with a name
    // keeps the first device instead of stopping the script over its unread parameter.
    std::string name;
    if (MoreParameters() && NextParam(name, false) == ParamEnd) name.clear();
    NoParameters();
    if (PrintDeviceOpen()) return;
    PrintDeviceClose(); // a device whose slot was closed behind its back
    if (name.empty()) name = "lpt1";
    const int slot = OpenDevice(name);
    if (slot == kNoSlot) return;
    device.slot = slot;
    device.serial = FileSlotSerial(slot);
}

void Cmd_PRINTEND() {
    NoParameters();
    PrintDeviceClose();
}

void Cmd_PRINTPAGEADV() {
    NoParameters();
    PrintDeviceWrite("\f");
}

} // namespace korva::script
