// Setting, freeing, listing, saving and restoring variables, and integer arithmetic.
#include <limits>
#include <vector>

#include "handlers.h"
#include "state.h"

namespace korva::script {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// Adds, subtracts and multiplies in unsigned arithmetic so overflow wraps rather than being
// undefined: 2147483647 + 1 gives -2147483648. Division or remainder by 0 gives 0, and an unknown
// operator ends the script through CommandError.
int32_t Compute(int32_t x, char op, int32_t y) {
    const auto ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
    switch (op) {
    case '+':
        return static_cast<int32_t>(ux + uy); // wraps modulo 2^32
    case '-':
        return static_cast<int32_t>(ux - uy);
    case '*':
        return static_cast<int32_t>(ux * uy);
    case '/':
        if (y == 0) return 0;
        if (x == kMin && y == -1) return kMin; // the quotient wraps like the other results
        return x / y;
    case '%':
        // Any remainder by -1 is 0, and answering it here keeps kMin % -1 from being evaluated.
        if (y == 0 || y == -1) return 0;
        return x % y;
    case '&':
        return x & y;
    case '|':
        return x | y;
    case '^':
        return x ^ y;
    default:
        CommandError("  Unknown operator in command:\r\n    ");
    }
}

} // namespace

// Takes a variable, a first number or "=" followed by a number (so "X = 5 + 3" and "X 5 + 3" both
// store 8), an operator and a second number.
void Cmd_COMPUTE() {
    static std::string tokenScratch, opScratch;
    const std::string_view name = NeedVariableView();
    std::string_view token;
    int32_t x = 0;
    const ParamKind first = ReadToken(token, tokenScratch, true, &x);
    if (token == "=") {
        x = NeedNumber();
    } else if (first != ParamNumber) {
        CommandError("  Error in compute command:\r\n    ");
    }
    const std::string_view op = NeedParameterView(opScratch);
    int32_t y;
    if (op.size() > 1 && op[0] == '-') {
        // "X -3": a negative number reads as one token; its '-' is the operator.
        y = ToNumber(op.substr(1));
    } else {
        y = NeedNumber();
    }
    // An empty operator passes '\0', which Compute reports as unknown.
    VarSetInt(name, Compute(x, op.empty() ? '\0' : op[0], y));
}

void Cmd_VARSET() {
    static std::string valueScratch;
    const std::string_view name = NeedVariableView();
    std::string_view value = NeedParameterView(valueScratch);
    // "name = value" and "name value" both store value; the '=' view is dropped before
    // valueScratch is reused.
    if (value == "=") value = NeedParameterView(valueScratch);
    VarSet(name, value);
}

// Storing the empty value deletes each named variable in turn.
void Cmd_VARFREE() {
    do VarSet(NeedVariable(), {});
    while (MoreParameters());
}

void Cmd_VARLIST() {
    NeedWindow();
    NoParameters();
    ForEachVariable(
        [](std::string_view name, std::string_view value, void*) {
            std::string line(name);
            line += '=';
            line += value;
            ListOut(line);
        },
        nullptr);
}

void Cmd_VARPUSH() {
    std::vector<std::string> names;
    do names.push_back(NeedVariable());
    while (MoreParameters());
    if (!VarStackPush(names)) CommandError("  Variable stack full in command:\r\n    ");
}

void Cmd_VARPOP() {
    NoParameters();
    VarStackPop();
}

} // namespace korva::script
