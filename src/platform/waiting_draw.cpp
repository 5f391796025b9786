#include "platform/waiting_draw.h"

namespace platform {
namespace {
// Draws are made on the one thread that owns the GL context.
WaitingDrawHolder* g_holder = nullptr;
WaitingDrawHolder* g_program_holder = nullptr;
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
