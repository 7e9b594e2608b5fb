#pragma once

// The names the assistant library shares with its panes, the application and the form
// server: error domains and codes, reply tokens, the stage notification and the keys of a
// progress-window configuration.

#include <QString>

inline const QString DXAssistantBundleIdentifier = QStringLiteral("com.draxo.DXAssistant");

// Error domains of a submission.
inline const QString DXFeedbackFormBadDataErrorDomain = QStringLiteral("FeedbackFormBadData");
inline const QString DXFeedbackFormServerErrorErrorDomain = QStringLiteral("FeedbackFormServerError");
inline const QString DXFeedbackFormBadResponseErrorDomain = QStringLiteral("FeedbackFormBadResponse");
inline const QString DXFeedbackFormNoConnectionErrorDomain = QStringLiteral("FeedbackFormNoConnection");
// The form address a connection error is about.
inline const QString DXFeedbackFormConnectionURLKey = QStringLiteral("ConnectionURL");

// Reply tokens of the form server.
inline const QString DXFeedbackFormResultSuccessful = QStringLiteral("FEEDBACK_SUCCESSFUL");
inline const QString DXFeedbackFormResultDatabaseError = QStringLiteral("DATABASE_ERROR");

// Posted by a session (the notification's object) with a window configuration as user info.
inline const QString DXSessionVisualUpdateNeededNotification = QStringLiteral("SeesionVisualUpdateNeeded");
inline const QString DXSessionVisualUpdateFetchingDataKey = QStringLiteral("SessionVisualUpdateFetchingData");
inline const QString DXSessionVisualUpdateUploadingDataKey = QStringLiteral("SessionVisualUpdateUploadingData");
inline const QString DXSessionVisualUpdateSendingKey = QStringLiteral("SessionVisualUpdateSending");
inline const QString DXSessionVisualUpdateSuccessKey = QStringLiteral("SessionVisualUpdateSuccess");
inline const QString DXSessionVisualUpdateErrorKey = QStringLiteral("SessionVisualUpdateError");

// Window configuration keys.
inline const QString DXSubmissionWindowTypeKey = QStringLiteral("SubmissionWindowType");
inline const QString DXSubmissionWindowWindowTitleKey = QStringLiteral("SubmissionWindowWindowTitle");
inline const QString DXSubmissionWindowTitleKey = QStringLiteral("SubmissionWindowTitle");
inline const QString DXSubmissionWindowDescriptionKey = QStringLiteral("SubmissionWindowDescription");
inline const QString DXSubmissionWindowProgressBarKey = QStringLiteral("SubmissionWindowProgressBar");
inline const QString DXSubmissionWindowDefaultButtonTitleKey = QStringLiteral("SubmissionWindowDefaultButtonTitle");
inline const QString DXSubmissionWindowDefaultButtonActionKey = QStringLiteral("SubmissionWindowDefaultButtonAction");
inline const QString DXSubmissionWindowAlternateButtonTitleKey = QStringLiteral("SubmissionWindowAlternateButtonTitle");
inline const QString DXSubmissionWindowAlternateButtonActionKey =
    QStringLiteral("SubmissionWindowAlternateButtonAction");
inline const QString DXSubmissionWindowOtherButtonTitleKey = QStringLiteral("SubmissionWindowOtherButtonTitle");
inline const QString DXSubmissionWindowOtherButtonActionKey = QStringLiteral("SubmissionWindowOtherButtonAction");

// View types.
inline const QString DXSubmissionWindowViewTypeProgressKey = QStringLiteral("SubmissionWindowViewTypeProgress");
inline const QString DXSubmissionWindowViewTypeMediumTextKey = QStringLiteral("SubmissionWindowViewTypeMediumText");
inline const QString DXSubmissionWindowViewTypeLargeTextKey = QStringLiteral("SubmissionWindowViewTypeLargeText");

// Button actions.
inline const QString DXSubmissionButtonActionCloseKey = QStringLiteral("SubmissionButtonActionClose");
inline const QString DXSubmissionButtonActionRetryKey = QStringLiteral("SubmissionButtonActionRetry");
inline const QString DXSubmissionButtonActionRunNetworkDiagnosisKey =
    QStringLiteral("SubmissionButtonActionRunNetworkDiagnosis");
inline const QString DXSubmissionButtonActionSendSessionViaMailKey =
    QStringLiteral("SubmissionButtonActionSendSessionViaMail");

// User-defaults key of the progress window's frame.
inline const QString DXSubmissionWindowFrameKey = QStringLiteral("NSWindow Submission Window");
