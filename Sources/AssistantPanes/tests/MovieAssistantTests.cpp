// The getting-started movie in the real assistant window, at the screen's scale (the test
// runs once at scale 1 and once with QT_SCALE_FACTOR=2).
#include "PaneTestSupport.h"

#include <QDialog>
#include <QPushButton>

#include <iostream>

using namespace panetest;

TEST(GettingStartedMovie, PlaysTheMovieForTheWindowsScaleOrSaysWhyNot) {
    DXAssistantController controller;
    ASSERT_TRUE(controller.loadAssistantWithID(QStringLiteral("com.draxo.FWTGettingStartedMovieAssistant")));
    const double scale = qApp->devicePixelRatio();
    const QString expected = scale > 1 ? QStringLiteral("GettingStarted@2x.mov") : QStringLiteral("GettingStarted.mov");
    int framesFirstShow = 0;
    QString problem;
    script({[&] {
        DXAssistantPane* pane = controller.currentAssistantPane();
        ASSERT_TRUE(pane);
        EXPECT_TRUE(pane->property("moviePath").toString().endsWith(QLatin1Char('/') + expected))
            << pane->property("moviePath").toString().toStdString();
        // Playing starts by itself once the movie is open.
        QDeadlineTimer limit(30000);
        while (pane->property("framesShown").toInt() < 3 && pane->property("problem").toString().isEmpty()
               && !limit.hasExpired()) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        framesFirstShow = pane->property("framesShown").toInt();
        problem = pane->property("problem").toString();
        controller.assistantWindow()->grab().save(
            screenshotPath(QStringLiteral("getting-started-movie-scale-%1.png").arg(scale)));
        controller.continueButton()->click();
    }});
    controller.showAssistant();
    DXAssistantPane* pane = (controller.paneWithID(QStringLiteral("com.draxo.FWTAssistantPanes.gettingStartedMovie")));
    ASSERT_TRUE(pane);
    // Either it played, or it told the user why not.
    EXPECT_TRUE(framesFirstShow >= 3 || !problem.isEmpty());
    if (!problem.isEmpty())
        std::cout << "movie not played: " << problem.toStdString() << std::endl;
    EXPECT_TRUE(problem.isEmpty()) << "a media back end is installed here: " << problem.toStdString();
    // The movie goes when the pane hides.
    EXPECT_FALSE(pane->property("hasMovie").toBool());
}
