#pragma once

class QLabel;

namespace pelicarte::WrappedLines {

// Wraps the label's text onto as many lines as it needs and keeps the label as tall as those
// lines at the width its layout gives it, never squeezed below them when space is short.
void keepWhole(QLabel& label);

} // namespace pelicarte::WrappedLines
