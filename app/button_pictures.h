// The pictures of the window's four buttons, drawn as vectors so they stay sharp at any pixel density.
#pragma once

#include <QPixmap>

namespace quelvar {

enum class ButtonPicture { Printer, DisketteAndDisc, MagicWand, RedCross };

// The picture's size in device-independent pixels.
inline constexpr QSize ButtonPictureSize { 46, 32 };

// The picture rendered for a screen of the given pixel ratio; a disabled button's picture is greyed.
QPixmap renderButtonPicture(ButtonPicture picture, qreal devicePixelRatio, bool enabled);

} // namespace quelvar
