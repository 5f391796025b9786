/* The least start a program that shows a picture can have on this machine: SDL video, an
 * 800 x 600 window with an OpenGL 2.1 context, one textured quad, one swap. bench_startup times
 * it beside the game's start in the same run, so the game's figure reads as a multiple of what
 * no program with a GL window can avoid, whatever the machine's load.
 *
 *   bench_startup_floor <pipe fd>    (one byte on the pipe once the frame is presented)
 */
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <stdlib.h>
#include <unistd.h>

enum { kWidth = 800, kHeight = 600, kTextureSize = 64 };

static void DrawTexturedQuad(void) {
    static unsigned char pixels[kTextureSize * kTextureSize * 4];
    for (int i = 0; i < kTextureSize * kTextureSize; ++i) {
        const unsigned char value = (((i % kTextureSize) / 8 + (i / kTextureSize) / 8) & 1) ? 255 : 64;
        pixels[i * 4 + 0] = value;
        pixels[i * 4 + 1] = value;
        pixels[i * 4 + 2] = 255;
        pixels[i * 4 + 3] = 255;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTextureSize, kTextureSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-0.5f, -0.5f);
    glTexCoord2f(1, 0);
    glVertex2f(0.5f, -0.5f);
    glTexCoord2f(1, 1);
    glVertex2f(0.5f, 0.5f);
    glTexCoord2f(0, 1);
    glVertex2f(-0.5f, 0.5f);
    glEnd();
}

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const int pipe_fd = atoi(argv[1]);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 3;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : NULL;
    if (!context) return 4;
    DrawTexturedQuad();
    SDL_GL_SwapWindow(window);
    const char done = 1;
    _exit(write(pipe_fd, &done, 1) == 1 ? 0 : 5);
}
