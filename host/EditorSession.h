#pragma once

#include "HostedPlugin.h"

// Shows the plug-in's editor in a top-level window of its own and runs the message loop, as a
// host with a plug-in window open does, until stdin closes, the window is closed or SIGTERM,
// SIGINT or SIGHUP arrives. An LV2 instance processes silence at the real-time pace meanwhile,
// since JUCE's LV2 host passes parameter messages only while it processes. Everything the
// instance tells its host about goes to stdout as one JSON object a line:
//   {"event":"ready","title":"...","pid":N,"width":W,"height":H}   once the window shows
//   {"event":"gestureBegin","id":"...","name":"..."}                the plug-in begins a change
//   {"event":"value","id":"...","name":"...","value":0.5,"text":"..."}
//   {"event":"gestureEnd","id":"...","name":"..."}
//   {"event":"closed","reason":"stdin|window|signal"}               last, before a clean exit
// Each line read from stdin is a command: "set parameter=value" moves a parameter as host
// automation does (a value, no gesture); "state" prints {"event":"state","parameters":[...]}.
int runEditorSession (HostedPlugin& plugin);
