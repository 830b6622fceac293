#include "bookmarks/histories.h"
#include "controls/FlatButton.h"
#include "platform/shell.h"
#include "support/mainwindowfixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

class CommandBoxTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        Histories::resetAll();
    }
    void type(const QString& text)
    {
        form->cboMain[1]->setEditText(text);
        QTest::keyClick(form->cboMain[1]->lineEdit(), Qt::Key_Return);
    }
    QStringList dropDown()
    {
        QStringList items;
        for (int i = 0; i < form->cboMain[1]->count(); ++i)
            items << form->cboMain[1]->itemText(i);
        return items;
    }
};

TEST_F(CommandBoxTest, WebAddressesGetHttpUnlessTheyHoldTwoSlashes)
{
    start();
    type(QStringLiteral("  abc  "));
    type(QStringLiteral("ftp://files.example.com/x"));
    type(QStringLiteral("mailto:someone@example.com"));
    type(QStringLiteral("example.com//path"));
    // A scheme with one colon gets http:// in front; a text with "//" stays as
    // it is, and without a scheme it is no address the desktop could open.
    EXPECT_EQ(opened, (QStringList{"http://abc", "ftp://files.example.com/x", "http://mailto:someone@example.com"}));
    EXPECT_EQ(dropDown().first(), QStringLiteral("example.com//path"));
    EXPECT_EQ(dropDown().last(), QStringLiteral("  abc  ")) << "the typed text, untrimmed";
    EXPECT_TRUE(form->cboMain[1]->currentText().isEmpty());
    const auto history = Histories::forKind(0).HistoryList();
    ASSERT_EQ(history->Count(), 4);
    EXPECT_EQ(history->at(1)->HistoryLocation(), QStringLiteral("http://abc"));
    EXPECT_EQ(history->at(4)->HistoryLocation(), QStringLiteral("example.com//path"));
}

TEST_F(CommandBoxTest, SearchesAndGoWordsAreSentWholeAsOneQueryValue)
{
    start();
    form->cboMain[0]->setCurrentIndex(1);
    type(QStringLiteral(" two words "));
    type(QStringLiteral("qt drag & drop"));
    type(QStringLiteral("c++ templates #1"));
    form->cboMain[0]->setCurrentIndex(2);
    type(QStringLiteral("gardening"));
    type(QStringLiteral("a/b?c=d"));
    EXPECT_EQ(opened,
              (QStringList{settings.YahooSearchURL() + QStringLiteral("two%20words"),
                           settings.YahooSearchURL() + QStringLiteral("qt%20drag%20%26%20drop"),
                           settings.YahooSearchURL() + QStringLiteral("c%2B%2B%20templates%20%231"),
                           settings.CForumURL() + QStringLiteral("gardening"),
                           settings.CForumURL() + QStringLiteral("a%2Fb%3Fc%3Dd")}));
    EXPECT_EQ(platform::addressUrl(opened.at(1)).query(QUrl::FullyDecoded), QStringLiteral("p=qt drag & drop"))
        << "what the search engine receives";
    EXPECT_EQ(Histories::forKind(1).HistoryList()->at(3)->HistoryLocation(), QStringLiteral("c++ templates #1"))
        << "the history keeps the text as typed";
    EXPECT_EQ(settings.ContentType(), 2) << "the kind is kept";
}

TEST_F(CommandBoxTest, BlankInputOpensNothingButStillGoesIntoTheDropDown)
{
    start();
    type(QStringLiteral("   "));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(Histories::forKind(0).HistoryList()->Count(), 0);
    EXPECT_EQ(dropDown(), QStringList{QStringLiteral("   ")});
    QTest::mouseClick((*form->lbbMain)[cMainDialog::GoButton], Qt::LeftButton);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(CommandBoxTest, SwitchingKindsShowsEachHistoryNewestFirst)
{
    start();
    type(QStringLiteral("first.example"));
    type(QStringLiteral("first.example"));
    type(QStringLiteral("second.example"));
    form->cboMain[0]->setCurrentIndex(1);
    EXPECT_EQ((*form->lbbMain)[cMainDialog::InputCaption]->Caption(), QStringLiteral("Search Critiera"));
    EXPECT_TRUE(dropDown().isEmpty());
    type(QStringLiteral("cats"));
    form->cboMain[0]->setCurrentIndex(0);
    EXPECT_EQ((*form->lbbMain)[cMainDialog::InputCaption]->Caption(), QStringLiteral("Web Address"));
    EXPECT_EQ(dropDown(), (QStringList{"http://second.example", "http://first.example", "http://first.example"}));
    form->cboMain[0]->setCurrentIndex(2);
    EXPECT_EQ((*form->lbbMain)[cMainDialog::InputCaption]->Caption(), QStringLiteral("Forum GO Word"));
}

TEST_F(CommandBoxTest, HideOnLaunchPutsTheWindowAway)
{
    cSettings stored;
    stored.setAppName(QStringLiteral("ORXMarkcrate"));
    stored.setHideOnLaunch(true);
    stored.Update();
    start();
    type(QStringLiteral("example.com"));
    EXPECT_EQ(opened.size(), 1);
    EXPECT_FALSE(dialog().state().IsShown);
    EXPECT_TRUE(!form->isVisible() || form->isMinimized());
}

TEST_F(CommandBoxTest, EnterAfterAClickIntoTheInputBoxOpensTheAddress)
{
    start();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QComboBox* input = form->cboMain[1];
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(10, input->height() / 2));
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused == input || focused == input->lineEdit()) << "the click puts the focus into the input box";
    QTest::keyClicks(focused, QStringLiteral("example.org"));
    QTest::keyClick(focused, Qt::Key_Return);
    EXPECT_EQ(opened, QStringList{QStringLiteral("http://example.org")});
    EXPECT_TRUE(input->currentText().isEmpty());
}

TEST_F(CommandBoxTest, TheFocusIsInTheInputBoxAfterStartAndWhenShownAgain)
{
    start();
    QComboBox* input = form->cboMain[1];
    const auto inInput = [&] { return form->focusWidget() == input || form->focusWidget() == input->lineEdit(); };
    EXPECT_TRUE(inInput()) << "not the tree, which a collapsed window does not show";
    form->tvMain->setFocus();
    dialog().ShowFromElsewhere();
    EXPECT_TRUE(inInput());
}
