#pragma once

class MessageBar;
class Navigator;
class PlatformServices;
class ProjectProvider;
class SurveyProvider;

// What every screen is handed: the two state holders, the desktop, navigation and the message bar.
// The root window owns all of them for its whole life.
struct AppContext
{
    ProjectProvider *projects = nullptr;
    SurveyProvider *surveys = nullptr;
    PlatformServices *platform = nullptr;
    Navigator *navigator = nullptr;
    MessageBar *messages = nullptr;
};
