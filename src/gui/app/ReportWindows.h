#pragma once
// What the main window asks of its report windows. Every report window (entry, consolidated, summary,
// viewer) implements this one interface: it says which of the routed commands it offers and runs them.
// The main window enables its save, check, import and export actions from the active window whenever
// that changes (an action stays enabled where the window answers it with a message), and routes a
// command to it through this interface; it never asks for a concrete class.

namespace lumir {

enum class ReportCommand { Save, Check, Import, Export };

class ReportWindow {
public:
    virtual ~ReportWindow() = default;
    // The form an entry window edits; windows that enter nothing answer 0.
    virtual int Report() const { return 0; }
    virtual bool Offers(ReportCommand Command) const = 0;
    // Runs a command the window offers.
    virtual void Run(ReportCommand Command) = 0;
    // The numbered message a window answers a command with that it does not offer (0: none, the action
    // is then disabled while the window is active).
    virtual int Refusal(ReportCommand) const { return 0; }
    // Asked before the window or the program closes: false keeps the window open (the user cancelled, or
    // unsaved values could not be saved).
    virtual bool MaybeClose() { return true; }
};

} // namespace lumir
