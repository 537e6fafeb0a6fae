#pragma once

#include <QPixmap>

namespace bw::ui {

/// The window icon: a red pocket knife with its blades opened, 32 x 32, drawn from the
/// standard 16-colour palette with transparent surroundings.
QPixmap MainIconPixmap();

/// The picture of Image1: a red cartoon dog's head with floppy ears, white eyes and a black
/// nose in a black outline, 32 x 32, the same palette, transparent outside the outline.
QPixmap DogPixmap();

}  // namespace bw::ui
