/*
 * The global's constructor sets its started flag and its destructor clears it.
 */
#include "shell/network_startup.h"

CWinsockInit g_winsock_init;

CWinsockInit::CWinsockInit() { b_started = true; }

CWinsockInit::~CWinsockInit() { b_started = false; }
