/*
 * Builds the application object and returns InitInstance's result as exit code.
 */
#include "ui/corvane_app.h"

int main(int argc, char** argv) {
    corvane::CCorvaneApp app(argc, argv);
    return app.InitInstance();
}
