// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QIcon>

namespace servotrim {

// The point file buttons of the Motion Data page: a file with an arrow and
// the button's legend; busy while a point file is saved (a red panel).
QIcon pointFilePicture(bool save, bool busy);

// PLAY (one triangle) and PLAY all pages (two), with their legends.
QIcon playPicture(bool allPages);

} // namespace servotrim
