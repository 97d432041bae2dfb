/*
 * Compiles a vertex and a fragment shader, links them into one GL program and points its samplers
 * s0, s1 and so on at texture units 0, 1 and so on. The constructor does this on the context that
 * is current, so the caller makes the device current first. A refusal by the driver throws with
 * its log, after the GL objects made so far are deleted.
 */
#include "velmora/native/display3D/detail/GlProgram.h"

#include <GLES3/gl3.h>

#include <string>

#include "velmora/native/Error.h"
#include "velmora/native/display3D/detail/GpuDevice.h"

namespace velmora::native::display3D::detail {

namespace {

GLuint compile(GLenum kind, const std::string& source) {
    GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    // The reported length counts the closing null. At least one character is allocated even for an
    // empty log, and c_str() later cuts the text at the first null.
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    glDeleteShader(shader);
    throw Error(std::string("The driver refused the translated ") +
                (kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " program: " + log.c_str());
}

}  // namespace

GlProgram::GlProgram(std::shared_ptr<GpuDevice> device, const ShaderTranslator::Glsl& glsl,
                     const ShaderDecoder::Program& vertex, const ShaderDecoder::Program& fragment)
    : mDevice(std::move(device)),
      mAttributesRead(vertex.attributesRead),
      mVertexConstants(vertex.constantsUsed),
      mFragmentConstants(fragment.constantsUsed),
      mSamplers(glsl.samplers),
      mSamplersUsed(fragment.samplersUsed) {
    const GLuint vertexShader = compile(GL_VERTEX_SHADER, glsl.vertex);
    GLuint fragmentShader = 0;
    try {
        fragmentShader = compile(GL_FRAGMENT_SHADER, glsl.fragment);
    } catch (...) {
        // The first shader is a bare GL name with no owner, so it is deleted by hand before the
        // error goes on.
        glDeleteShader(vertexShader);
        throw;
    }
    mProgram = glCreateProgram();
    glAttachShader(mProgram, vertexShader);
    glAttachShader(mProgram, fragmentShader);
    glLinkProgram(mProgram);
    // An attached shader is only marked here; GL frees it together with the program.
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    GLint ok = GL_FALSE;
    glGetProgramiv(mProgram, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetProgramiv(mProgram, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
        glGetProgramInfoLog(mProgram, length, nullptr, log.data());
        // No destructor runs for an object whose constructor throws.
        glDeleteProgram(mProgram);
        throw Error(std::string("The driver could not link the program: ") + log.c_str());
    }
    // GL answers -1 for a uniform that the linked program does not have.
    mVertexLocation = glGetUniformLocation(mProgram, "vc");
    mFragmentLocation = glGetUniformLocation(mProgram, "fc");
    // glUniform1i writes to the program in use, so this one has to be in use before the loop.
    glUseProgram(mProgram);
    for (std::size_t k = 0; k < mSamplers.size(); ++k) {
        glUniform1i(glGetUniformLocation(mProgram, ("s" + std::to_string(k)).c_str()),
                    static_cast<GLint>(k));
    }
}

GlProgram::~GlProgram() {
    if (mDevice->alive()) {
        // The program may be released while another context is current, and its name means
        // something only in its own.
        mDevice->makeCurrent();
        glDeleteProgram(mProgram);
    }
}

}  // namespace velmora::native::display3D::detail
