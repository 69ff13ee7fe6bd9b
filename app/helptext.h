#pragma once
// The text of the Help page, line by line.

#include <QStringList>

namespace app {

QStringList helpLines();

} // namespace app
