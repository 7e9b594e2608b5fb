/*
 * Defines the abstract recogniser's virtual destructor out of line.
 */
#include "SpeechRecognizer.h"

namespace platform {

SpeechRecognizer::~SpeechRecognizer() = default;

} // namespace platform
