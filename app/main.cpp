#include "app/CTalvikApp.h"

int main(int argc, char** argv)
{
    CTalvikApp app(argc, argv);
    app.InitInstance();
    return app.ExitCode();
}
