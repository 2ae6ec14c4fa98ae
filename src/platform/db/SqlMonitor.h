// The data layer's SQL monitor: a look at every statement a connection of this process
// is about to run, its text as given, before it reaches the engine.
#pragma once

#include <QString>
#include <functional>

// `monitor` sees each statement from now on (it may hold it there as long as it likes);
// an empty one ends the monitoring. One monitor per process: the last set wins.
void SetSqlMonitor(std::function<void(const QString& sql)> monitor);
