// Modal dialog filters, dialog keys and typed-text rules.
#include "shell/window/DialogFilters.h"

#include <cctype>
#include <set>

#include "shell/eventloop.h"
#include "shell/window/WindowContents.h"

namespace orv {

// Handles keys, idle work and redraws of other windows while a modal dialog is up. RunDialogModal
// hands events to one chosen filter, while MovableModalDialog runs its own loop through
// preFilterEvent. Both roads send key presses to DoDialogKeyPress, which ends the wait with an
// item or asks the text rules attached by InstallCustomTextHandler. SetUpModalDialogUPP has to run
// before the filter pointers are used, because a null pointer selects the platform's standard
// handling. Tick stamps, the pending faked button and the set of attached chains are shared by all
// dialogs.
ModalFilterProc FilterProcUPP = nullptr;
ModalFilterProc FilterProcNoUpdatingUPP = nullptr;
ModalFilterProc FilterProcWith1SecondNullUpdateUPP = nullptr;
ModalFilterProc FilterProcWith5SecondDisposeUPP = nullptr;
ModalFilterProc FilterProcWithThreadUpdatingUPP = nullptr;
ModalFilterProc FilterProcWithClickReturnUPP = nullptr;
ModalFilterProc SpecialwDefFilterProcUPP = nullptr;
ModalFilterProc FilterProcGiveMeMouseClicksOutsideDialogUPP = nullptr;
ModalFilterProc MovableModalDialogUPP = nullptr;
ModalFilterProc GuiLockoutMovableModalDialogUPP = nullptr;

uint32_t ModalDialogDisposeCount = 0;
short fakeButtonPress = 0;

namespace {
uint32_t gLastNullRefresh = 0;     // FilterProcWith1SecondNullUpdate
uint32_t gLastPreFilterRefresh = 0;  // preFilterEvent
// Membership is tested before a dialog's reference is read as a chain, since the reference may
// hold something else. Only addresses are kept, so a chain has to outlive every dialog it is
// attached to.
std::set<const TEXTRULE*> gAttachedChains;  // chains attached directly to plain dialogs

// Updates of other windows are drawn while the dialog is up. The dialog goes on: answering the
// event as taken would end the modal loop with no item, which closes most dialogs at once
// whenever another window is waiting to be redrawn.
bool OtherUpdate(DialogPtr dialog, EventRecord* e) {
    if (e->what != updateEvt) return false;
    if (platform::EventWindow(*e) == dialog) return false;
    DoUpdate(e);
    return false;
}

// What every filter does with the events it has no special use for: keys go to the dialog's
// key rules, other windows' updates are drawn, the rest is left to the dialog.
bool KeysAndOtherUpdates(DialogPtr dialog, EventRecord* e, short* item) {
    switch (e->what) {
        case keyDown: return DoDialogKeyPress(dialog, e, item);
        case updateEvt: return OtherUpdate(dialog, e);
        default: return false;
    }
}

bool ClickOutside(DialogPtr dialog, EventRecord* e) {
    platform::Window* w = nullptr;
    platform::WindowPartAt(e->where, &w);
    return w != dialog;
}

// A filter for which a click outside the dialog ends it with item `answer`.
bool ClickOutsideAnswers(DialogPtr dialog, EventRecord* e, short* item, short answer) {
    HasDialogEditText(dialog);
    if (e->what != mouseDown) return KeysAndOtherUpdates(dialog, e, item);
    if (!ClickOutside(dialog, e)) return false;
    *item = answer;
    return true;
}
}  // namespace

void SetUpModalDialogUPP() {
    static bool made = false;
    if (made) return;
    made = true;
    FilterProcUPP = FilterProc;
    FilterProcNoUpdatingUPP = FilterProcNoUpdating;
    FilterProcWith1SecondNullUpdateUPP = FilterProcWith1SecondNullUpdate;
    FilterProcWith5SecondDisposeUPP = FilterProcWith5SecondDispose;
    FilterProcWithThreadUpdatingUPP = FilterProcWithThreadUpdating;
    FilterProcWithClickReturnUPP = FilterProcWithClickReturn;
    SpecialwDefFilterProcUPP = SpecialwDefFilterProc;
    FilterProcGiveMeMouseClicksOutsideDialogUPP = FilterProcGiveMeMouseClicksOutsideDialog;
}

short RunDialogModal(DialogPtr dialog, ModalFilterProc filter) {
    // A null filter must not reach the lambda, which would call through it.
    if (!filter) return platform::RunModalDialog(dialog, nullptr);
    return platform::RunModalDialog(dialog, [filter](platform::Window* d, EventRecord& e, short* item) {
        return filter(d, &e, item);
    });
}

DialogPtr HasDialogEditText(DialogPtr dialog) { return dialog; }

uint32_t ResetModalDialogTickCountForDispose() {
    // Call this right before a dialog that uses FilterProcWith5SecondDispose; with an old stamp
    // the first idle event would already end it.
    ModalDialogDisposeCount = platform::Ticks();
    return ModalDialogDisposeCount;
}

bool FilterProc(DialogPtr dialog, EventRecord* e, short* item) {
    HasDialogEditText(dialog);
    switch (e->what) {
        case nullEvent: ApplUpdate(3); return false;
        default: return KeysAndOtherUpdates(dialog, e, item);
    }
}

bool FilterProcNoUpdating(DialogPtr dialog, EventRecord* e, short* item) {
    HasDialogEditText(dialog);
    return KeysAndOtherUpdates(dialog, e, item);
}

bool FilterProcWith1SecondNullUpdate(DialogPtr dialog, EventRecord* e, short* item) {
    HasDialogEditText(dialog);
    switch (e->what) {
        case nullEvent: {
            ApplUpdate(3);
            uint32_t now = platform::Ticks();
            // At least 10 ticks pass between two answers of -1: after a stamp of 100, idle events
            // up to 109 keep waiting and 110 ends the wait, giving the caller a turn before it
            // waits again.
            if (now >= gLastNullRefresh + 10) {
                gLastNullRefresh = now;
                *item = -1;
                return true;
            }
            return false;
        }
        default: return KeysAndOtherUpdates(dialog, e, item);
    }
}

bool FilterProcWith5SecondDispose(DialogPtr dialog, EventRecord* e, short* item) {
    HasDialogEditText(dialog);
    switch (e->what) {
        case nullEvent:
            // The limit is strict: with a stamp of 1000, tick 1300 still waits and 1301 answers
            // item 1, as if OK were pressed. Keys do not renew the stamp.
            if (platform::Ticks() > ModalDialogDisposeCount + 300) {
                *item = 1;
                return true;
            }
            return false;
        default: return KeysAndOtherUpdates(dialog, e, item);
    }
}

bool FilterProcWithThreadUpdating(DialogPtr dialog, EventRecord* e, short* item) {
    HasDialogEditText(dialog);
    switch (e->what) {
        case nullEvent:
            ApplUpdate(3);
            DoMouseMoved(e);
            return false;
        default: return KeysAndOtherUpdates(dialog, e, item);
    }
}

bool FilterProcWithClickReturn(DialogPtr dialog, EventRecord* e, short* item) {
    // Item 1 is also what Return gives, so a click elsewhere accepts the entry; the in-place
    // editors rely on this.
    return ClickOutsideAnswers(dialog, e, item, 1);
}

bool FilterProcGiveMeMouseClicksOutsideDialog(DialogPtr dialog, EventRecord* e, short* item) {
    return ClickOutsideAnswers(dialog, e, item, -5);
}

bool SpecialwDefFilterProc(DialogPtr dialog, EventRecord* e, short* item) {
    HasDialogEditText(dialog);
    switch (e->what) {
        case nullEvent:
            ApplUpdate(3);
            DoMouseMoved(e);
            *item = -1;
            return true;
        case mouseDown: {
            platform::Window* w = nullptr;
            short part = platform::WindowPartAt(e->where, &w);
            if (part == platform::kPartContent && w == dialog) return WDMouseClick(w, e) != 0;
            return false;
        }
        case keyDown: return DoDialogKeyPress(dialog, e, item);
        case updateEvt: DoUpdate(e); return true;
        default: return false;
    }
}

bool DoDialogKeyPress(DialogPtr dialog, EventRecord* e, short* item) {
    // The low byte of the message is the character. Command is looked at first, so Command
    // combinations other than the period go to the dialog without meeting the text rules. A
    // swallowed or refused character returns true without setting *item.
    uint8_t ch = static_cast<uint8_t>(e->message & 0xFF);
    if (e->modifiers & cmdKey) {
        if (ch == '.') {
            *item = 2;
            return true;
        }
        return false;
    }
    if (ch == platform::kChEnter || ch == platform::kChReturn) {
        *item = 1;
        return true;
    }
    if (ch == platform::kChEscape) {
        *item = 2;
        return true;
    }
    if (ch == '$' || ch == '*' || ch == ',') return true;  // swallowed in every dialog
    // The range test comes first so that isprint judges ASCII alone. Control characters such as
    // Backspace skip the rules, and the window must be alive before focusItem is read.
    if (ch < 128 && std::isprint(ch) && dialog && platform::WindowAlive(dialog) && dialog->focusItem)
        return DoCustomDialogText(dialog, ch) != 0;
    return false;
}

short DoCustomDialogText(DialogPtr dialog, short ch) {
    if (!dialog || !platform::WindowAlive(dialog)) return 0;
    std::uintptr_t ref = dialog->Reference();
    if (ref == 0) return 0;
    auto* head = reinterpret_cast<const TEXTRULE*>(ref);
    // The set lookup short-circuits the mark test, so an unknown reference is not dereferenced
    // here; WDCustomTextHandler is asked for the chain instead.
    if (!gAttachedChains.count(head) || head->attachMark != kTextRuleAttachMark) {
        head = static_cast<const TEXTRULE*>(WDCustomTextHandler(1, dialog, nullptr));
        if (!head) return 0;
    }
    short focused = dialog->focusItem;
    for (const TEXTRULE* r = head; r; r = r->next) {
        // The first rule for the focused item decides; an item without a rule takes every
        // character. A result of 1 refuses the character, 0 lets it through.
        if (r->item != focused) continue;
        // The cast relies on the rule being the first member of the larger struct, so kind must
        // match the struct the rule really sits in.
        if (r->kind == kAlphaTextRule)
            return DoAlphaText(dialog, reinterpret_cast<ALPHATEXTDEF*>(const_cast<TEXTRULE*>(r)), ch);
        if (r->kind == kNumberTextRule)
            return DoNumberText(dialog, reinterpret_cast<NUMTEXTDEF*>(const_cast<TEXTRULE*>(r)), ch);
        return 0;
    }
    return 0;
}

short DoAlphaText(DialogPtr, ALPHATEXTDEF*, short) { return 0; }

short DoNumberText(DialogPtr, NUMTEXTDEF* rule, short ch) {
    // With flags 1, "7" and "." give 0 and a space gives 1; a minus sign gives 1 whatever the
    // flags. A null rule takes digits only.
    if (ch >= '0' && ch <= '9') return 0;
    if (rule && ch == '.' && (rule->flags & 1)) return 0;
    if (rule && ch == ' ' && (rule->flags & 2)) return 0;
    return 1;
}

void InstallCustomTextHandler(short mode, DialogPtr dialog, TEXTRULE* chain) {
    if (!dialog || !platform::WindowAlive(dialog)) return;
    if (mode == 1) {
        WDCustomTextHandler(0, dialog, chain);
        return;
    }
    if (mode != 0 || !chain) return;
    // A reference already in use is left alone, so only the first chain stays attached and other
    // data kept there is not overwritten.
    if (dialog->Reference() != 0) return;
    dialog->SetReference(reinterpret_cast<std::uintptr_t>(chain));
    chain->attachMark = kTextRuleAttachMark;
    gAttachedChains.insert(chain);
}

// ---- movable-modal loop ----

bool MovableModalDialog(DialogPtr dialog, ModalFilterProc, short* item) {
    short dummy;
    short& it = item ? *item : dummy;
    for (;;) {
        it = 0;
        // Checked before each event, because handling the last one may have closed the dialog;
        // both cases count as Cancel.
        if (!platform::WindowAlive(dialog) || platform::QuitRequested()) {
            it = 2;
            return true;
        }
        EventRecord e;
        platform::NextEvent(e, 1);
        short r = preFilterEvent(dialog, &e, &it);
        // preFilterEvent returns nonzero for events it used up, and those must not reach the
        // dialog a second time.
        if (r == 0 && e.what != nullEvent) {
            short hit = 0;
            if (platform::HandleDialogEvent(dialog, e, &hit) && hit) {
                it = hit;
                return true;
            }
        }
        if (fakeButtonPress != 0) {
            it = fakeButtonPress;
            fakeButtonPress = 0;
        }
        // Other values are cleared at the top of the next pass, so a swallowed key keeps the loop
        // going. -10 is the periodic turn for the caller, which has to call again to go on
        // waiting.
        if (it == 1 || it == 2 || it == -10) return true;
    }
}

void MovableModalDialogMakeKeypress(short item) { fakeButtonPress = item; }

short preFilterEvent(DialogPtr dialog, EventRecord* e, short* item) {
    switch (e->what) {
        case nullEvent: {
            ApplUpdate(3);
            DoMouseMoved(e);
            uint32_t now = platform::Ticks();
            if (now >= gLastPreFilterRefresh + 10) {
                gLastPreFilterRefresh = now;
                *item = -10;
                return 1;
            }
            return 0;
        }
        case mouseDown: return doMouseDialog(dialog, e);
        case keyDown: return DoDialogKeyPress(dialog, e, item) ? 1 : 0;
        case updateEvt: DoUpdate(e); return 1;
        default: return 0;
    }
}

short doMouseDialog(DialogPtr dialog, EventRecord* e) {
    platform::Window* w = nullptr;
    short part = platform::WindowPartAt(e->where, &w);
    switch (part) {
        case platform::kPartMenuBar:
            platform::TrackMenuBar(e->where);  // the chosen command is not run
            return 0;
        case platform::kPartContent:
            if (w == dialog) return WDMouseClick(w, e);
            return 0;
        case platform::kPartDrag:
            if (w == dialog) {
                platform::TrackWindowDrag(w, e->where, platform::MainScreenBounds());
                // The drag has consumed the click, so it is hidden from the HandleDialogEvent call
                // in MovableModalDialog.
                e->what = nullEvent;
            }
            return 0;
        case platform::kPartClose:
            if (w && platform::TrackWindowBox(w, e->where, part)) {
                e->what = nullEvent;
                return 2;
            }
            return 0;
        default: return 0;
    }
}

}  // namespace orv
