/*
 * Keeps a ring of the latest log lines and shows them in a text box it creates and refers to by
 * id. The constructor splices the console into the log listener chain, keeping the old listener
 * and passing each line on. The destructor restores the old listener only if the console is still
 * the current one. AddLine marks the ring changed; Think toggles the box on the grave key and
 * refreshes it while it is open and changed.
 */
#include "ui/console.h"

#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "shell/input.h"
#include "ui/text_box.h"

namespace {

// Wraps from 99 back to 0.
int32_t NextIndex(int32_t index) { return (index + 1) % CConsole::kRingLines; }

}  // namespace

CConsole::CConsole() : p_previous_listener(g_app.p_log_listener) {
    SetName("Console");
    i_type = kThingConsole;
    i_sort_level = kSortLevel;
    // With i_oldest 0 and i_next 1, the ring starts holding just this line.
    CopyText(lines[0], sizeof lines[0], "(Log Started)\r\n");
    g_app.p_console = this;
    g_app.p_log_listener = this;
}

CConsole::~CConsole() {
    if (g_app.p_console == this) g_app.p_console = nullptr;
    if (g_app.p_log_listener == this) g_app.p_log_listener = p_previous_listener;
}

void CConsole::OnLogLine(LogKind kind, const char* text, const char* line) {
    AddLine(line);
    if (p_previous_listener) p_previous_listener->OnLogLine(kind, text, line);
}

void CConsole::AddLine(const char* text) {
    CopyText(lines[i_next], sizeof lines[i_next], text ? text : "");
    i_next = NextIndex(i_next);
    // When writing catches up with the oldest line, that line is dropped; the slot at i_next stays
    // unused, so at most 99 lines are shown.
    if (i_next == i_oldest) i_oldest = NextIndex(i_oldest);
    b_changed = 1;
}

CTextBox* CConsole::Box() const {
    return i_box != -1 && p_list ? dynamic_cast<CTextBox*>(p_list->FindById(i_box)) : nullptr;
}

void CConsole::Show() {
    if (!p_list) return;
    auto* box = new CTextBox;
    box->i_pause_level = kBoxPauseLevel;
    // The list did not take the box, so it is deleted here.
    if (p_list->AddThing(box) == -1) {
        delete box;
        return;
    }
    i_box = box->i_id;
    box->v_pos.x = 20;
    box->v_pos.y = 50;
    box->SetColor(0xFFFFFFFF);
    box->i_layer = kBoxLayer;
    box->Init(512, 256, 15, 7, 295, 188);
    box->SetBackground("interface\\textbox.dds");
    box->SetFont(0);
    box->SetUpIcon(421, 17, "interface\\arrow_up.dds", "interface\\arrow_up_2.dds");
    box->SetDownIcon(421, 166, "interface\\arrow_down.dds", "interface\\arrow_down_2.dds");
    box->i_page_up_key = CTextBox::kKeyPageUp;
    box->i_page_down_key = CTextBox::kKeyPageDown;
    b_changed = 1;
}

int32_t CConsole::Hide() {
    if (CTextBox* box = Box()) box->b_kill = 1;
    i_box = -1;
    return -1;
}

void CConsole::Refresh() {
    // b_changed is left set, so the refresh happens on a later Think once the engine runs.
    if (!g_app.b_engine_running) return;
    b_changed = 0;
    CTextBox* box = Box();
    if (!box) return;
    // A player who paged back reads on where they were: the lines that come meanwhile (a click
    // on an arrow logs one itself) wait below, and the box follows the newest again once the
    // last page is back in view.
    const bool follow_newest = !box->MoreBelow();
    const int32_t first_line = box->i_first_line;
    box->Clear();
    // Walks from oldest to newest; the loop ends at i_next, the slot to be written next.
    for (int32_t i = i_oldest; i != i_next; i = NextIndex(i)) box->AddText(lines[i]);
    if (!follow_newest) box->i_first_line = first_line;
    box->Redraw(follow_newest);
}

void CConsole::Think() {
    if (g_app.p_input && g_app.p_input->KeyPressed(kKeyGrave)) {
        if (IsOpen())
            Hide();
        else
            Show();
    }
    if (IsOpen() && b_changed) Refresh();
}

void CConsole::OnDeviceDestroyed() { Hide(); }
