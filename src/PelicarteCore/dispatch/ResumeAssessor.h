#pragma once

#include "PelicarteCore/dispatch/OpenAIChatRequest.h"
#include "PelicarteCore/dispatch/ResumeAssessment.h"
#include "PelicarteCore/tmux/KCRScriptParser.h"

#include <QString>

#include <optional>

// Tells which saved conversations were cut off mid-work: cheap filters first, then usage-limit
// messages at the end of the transcript, and only then a model's judgement.
namespace pelicarte::ResumeAssessor {

inline constexpr double defaultRecencyCutoffSeconds = 604800;
inline constexpr qint64 minMessageCount = 2;

// Not done, typed by a person, at most the cutoff old (an unknown age passes only an infinite
// cutoff) and of at least two messages when the count is known.
bool isEligible(const KCRScriptParser::Entry& entry, double recencyCutoffSeconds);
// A usage-limit verdict when the end of the tail shows one; none otherwise.
std::optional<ResumeAssessment> cheapAssessment(const QString& transcriptTail);
OpenAIChatRequest makeAssessmentRequest(const QString& transcriptTail);
// The model's verdict; none when the reply holds no JSON object.
std::optional<ResumeAssessment> parseAssessmentReply(const QString& reply);

} // namespace pelicarte::ResumeAssessor
