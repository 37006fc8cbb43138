/*
 * Makes a word-wrapped label's height follow its width, with its size hint as the vertical
 * minimum.
 */
#include "PelicarteKit/screens/sessions/WrappedLines.h"

#include <QLabel>

namespace pelicarte::WrappedLines {

void keepWhole(QLabel& label) {
    label.setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    label.setSizePolicy(policy);
}

} // namespace pelicarte::WrappedLines
