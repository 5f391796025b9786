#include "platform/waiting_draw.h"

namespace platform {
namespace {
// A GL context is current on one thread, and the draws on it are made there: what a thread's
// devices hold back is that thread's.
thread_local WaitingDrawHolder* g_holder = nullptr;
thread_local WaitingDrawHolder* g_program_holder = nullptr;
}  // namespace

void HoldWaitingDraw(WaitingDrawHolder* holder) {
    if (g_holder && g_holder != holder) FlushWaitingDraw();
    g_holder = holder;
}

void ReleaseWaitingDraw(WaitingDrawHolder* holder) {
    if (g_holder == holder) g_holder = nullptr;
}

void FlushWaitingDraw() {
    if (WaitingDrawHolder* holder = g_holder) holder->DrawWaiting();
    if (WaitingDrawHolder* holder = g_program_holder) {
        g_program_holder = nullptr;
        holder->LeaveProgram();
    }
}

void HoldProgram(WaitingDrawHolder* holder) {
    if (g_program_holder && g_program_holder != holder) g_program_holder->LeaveProgram();
    g_program_holder = holder;
}

void ReleaseProgram(WaitingDrawHolder* holder) {
    if (g_program_holder == holder) g_program_holder = nullptr;
}

}  // namespace platform
