#include "runtime/HvEdCommandLine.h"

#include "runtime/HvEdCommandStack.h"
#include "runtime/HvEditor.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"

#include <charconv>
#include <cwchar>
#include <string>

namespace {

// Command names of this length or longer match no command.
constexpr std::size_t kMaxCommandNameLength = 50;

// The state of the command line for the calling thread: the arguments of its
// last line, where the next argument read starts, and the last text argument.
// A command reads the arguments on the thread that runs its line, and lines
// run on more than one thread (the time axis's playback thread runs
// "redrawall" while the user-interface thread runs the user's commands).
struct CommandLineState {
    std::wstring arguments;
    std::size_t readPosition = 0;
    std::wstring argument;
};

CommandLineState& commandLineState() {
    static thread_local CommandLineState state;
    return state;
}

HvImpEditor* registryEditor() { return HvImpEditor::cast(hvrxSysRegistry()->at(L"HvEditor")); }

void notifyWillStart(HvImpEditor* editor, const wchar_t* line) {
    // The list is read afresh at each step: a reactor may remove itself.
    for (int32_t i = 0; i < editor->reactorCount(); ++i) editor->reactorAt(i)->commandWillStart(line);
}

void notifyEnded(HvImpEditor* editor, const wchar_t* line) {
    for (int32_t i = 0; i < editor->reactorCount(); ++i) editor->reactorAt(i)->commandEnded(line);
}

}  // namespace

int hvedCommand(const wchar_t* commandLine) {
    if (!commandLine || !*commandLine) return 0;
    const std::wstring line(commandLine);
    std::wstring_view text(line);
    if (text.front() == L'.' || text.front() == L'_') text.remove_prefix(1);

    std::size_t space = text.find(L' ');
    std::wstring name(text.substr(0, space));
    CommandLineState& state = commandLineState();
    state.arguments = space == std::wstring_view::npos ? std::wstring() : std::wstring(text.substr(space + 1));

    auto* stack = HvEdCommandStack::cast(hvrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
    if (!stack || name.size() >= kMaxCommandNameLength) return kHvedCommandUnknown;
    HvEdCommand* command = stack->lookupLocal(name.c_str());
    if (!command) command = stack->lookupGlobal(name.c_str());
    if (!command) return kHvedCommandUnknown;
    const int flags = command->flags();
    HvEdCommandFunction function = command->function();
    if (!function) return kHvedCommandUnknown;

    HvImpEditor* editor = registryEditor();
    if (editor) notifyWillStart(editor, line.c_str());
    state.readPosition = 0;
    function();
    // Looked up again: the command may have changed the registry.
    if (editor && (editor = registryEditor())) notifyEnded(editor, line.c_str());
    if (flags & 4) hvedCommand(L"redrawall");
    return kHvedCommandRan;
}

int hvedGetString(int, int, const wchar_t*& value) {
    CommandLineState& state = commandLineState();
    state.argument.clear();
    const std::wstring& arguments = state.arguments;
    for (std::size_t i = state.readPosition; i < arguments.size(); ++i) {
        if (arguments[i] != L',') {
            state.argument.push_back(arguments[i]);
        } else if (!state.argument.empty()) {
            value = state.argument.c_str();
            state.readPosition = i;
            return 1;
        }
    }
    if (!state.argument.empty()) {
        value = state.argument.c_str();
        state.readPosition = arguments.size();
    }
    return -1;
}

int hvedGetInt(int, int& value) {
    CommandLineState& state = commandLineState();
    const std::wstring& arguments = state.arguments;
    std::string digits;
    std::size_t end = arguments.size();
    bool comma = false;
    for (std::size_t i = state.readPosition; i < arguments.size(); ++i) {
        wchar_t c = arguments[i];
        if (c == L',') {
            if (digits.empty()) continue;
            end = i;
            comma = true;
            break;
        }
        if (c < L'0' || c > L'9') return -1;
        digits.push_back(static_cast<char>(c));
    }
    if (digits.empty()) return -1;
    int number = 0;
    auto [rest, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || rest != digits.data() + digits.size()) return -1;
    value = number;
    state.readPosition = end;
    return comma ? 1 : -1;
}
