#pragma once
// The fields of the builder's main window that the build reads and sets. The real window and the
// tests' stand-in both implement it. Texts are UTF-8 bytes.
#include <optional>
#include <string>

class QWidget;

class BuildWindow {
public:
    virtual ~BuildWindow() = default;

    virtual std::optional<std::string> File1Selected() const = 0; // selected template name
    virtual std::string txtpath() const = 0;
    virtual int lstFilesCount() const = 0;
    virtual std::string lstFilesItem(int index) const = 0;
    virtual bool lstFilesChecked(int index) const = 0;
    virtual std::string txthomepage() const = 0;
    virtual void txthomepageSetFocus() = 0;
    virtual std::string txtoutfolder() const = 0;
    virtual std::string txtoutfile() const = 0;
    virtual void setTxtoutfile(const std::string& text) = 0;
    virtual std::string title() const = 0;
    virtual std::string author() const = 0;
    virtual std::string ebookid() const = 0;
    virtual std::string comment() const = 0;
    virtual bool passprotect() const = 0;
    virtual std::string password() const = 0;
    virtual int norightclick() const = 0;
    virtual int EncryptContent() const = 0;
    virtual int printing() const = 0;
    virtual bool onLoad_msg() const = 0;
    virtual bool onLoad_Url() const = 0;
    virtual bool OnExit_msg() const = 0;
    virtual bool onExit_url() const = 0;
    virtual std::string txtLoad_msg() const = 0;
    virtual std::string txtLoad_Url() const = 0;
    virtual std::string txtExit_Msg() const = 0;
    virtual std::string txtExit_Url() const = 0;

    virtual void SSTab1Select(int tab) = 0;
    virtual void Bar2Show() = 0;
    virtual int bar1Width() const = 0; // twips
    virtual void setBar2Width(int twips) = 0;
    virtual void setLabel18(const std::string& text) = 0;
    virtual void Redraw() = 0;
    virtual std::string Caption() const = 0; // titles the build's message boxes
    virtual QWidget* DialogOwner() = 0;      // owner of the message boxes (may be null)
};
