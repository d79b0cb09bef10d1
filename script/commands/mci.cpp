// MCISENDSTRING: a multimedia command string and its reply.
#include <string>

#include "file_slots.h"
#include "handlers.h"
#include "interpreter.h"
#include "mci.h"

namespace korva::script {

void Cmd_MCISENDSTRING() {
    const std::string var = NeedVariable();
    const std::string command = NeedParameter();
    // A sandboxed run opens and plays nothing.
    if (!FileSandbox().empty()) {
        VarSet(var, "");
        return;
    }
    std::string reply = MciSendString(command);
    if (reply.size() > kValueMax) reply.resize(kValueMax);
    VarSet(var, reply);
}

} // namespace korva::script
