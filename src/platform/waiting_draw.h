#pragma once
// A device may hold a draw back to join it with the next draw of the same state (a software
// renderer pays a fixed price per draw, and the terrain and buildings draw a tile at a time).
// Whatever changes what such a draw reads (buffer or texture contents) or draws with GL beside
// the device calls FlushWaitingDraw first, so the held draw comes out as if drawn when asked.
// A device also keeps its GLSL program current between its draws; the same call has it put
// the program away, so what draws beside it draws with GL's own pipeline.
// All of it is per thread, as the GL context a device draws on is current on one thread.

namespace platform {

class WaitingDrawHolder {
public:
    virtual void DrawWaiting() = 0;
    // Makes no program current.
    virtual void LeaveProgram() {}

protected:
    ~WaitingDrawHolder() = default;
};

// The holder now keeps a draw back; another holder's draw is drawn first.
void HoldWaitingDraw(WaitingDrawHolder* holder);
// The holder keeps nothing back any more.
void ReleaseWaitingDraw(WaitingDrawHolder* holder);
// Draws what is held back, if anything, and puts away a program a holder keeps current.
void FlushWaitingDraw();
// The holder keeps a program current (another holder's is put away first) / no longer does.
void HoldProgram(WaitingDrawHolder* holder);
void ReleaseProgram(WaitingDrawHolder* holder);

}  // namespace platform
