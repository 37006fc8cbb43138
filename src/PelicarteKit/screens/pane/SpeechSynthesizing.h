#pragma once

#include <QString>

namespace pelicarte {

// What voice mode needs of a speech synthesiser; both return at once.
class SpeechSynthesizing {
public:
    virtual ~SpeechSynthesizing() = default;
    // Speaks the text after whatever is still being said.
    virtual void enqueue(const QString& text) = 0;
    // Cuts off what is being said and drops what waits.
    virtual void stop() = 0;
};

} // namespace pelicarte
