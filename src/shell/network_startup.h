#pragma once
// The network start-up the game performs once at load and undoes at exit. Nothing in the
// program uses the network, and on this platform there is nothing to start: the object only
// records that start-up happened.
class CWinsockInit {
public:
    CWinsockInit();
    ~CWinsockInit();
    CWinsockInit(const CWinsockInit&) = delete;
    CWinsockInit& operator=(const CWinsockInit&) = delete;

    bool b_started = false;
};

extern CWinsockInit g_winsock_init;
