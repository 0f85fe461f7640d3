// SPDX-License-Identifier: GPL-3.0-or-later
// zaravi-rc: builds the module resource files from the content manifests.
//
//   zaravi-rc --out FOLDER [--name SHORTNAME] [--depfile FILE] [--containers FOLDER] MANIFEST...
//
// Every module named by the manifests gets FOLDER/SHORTNAME<module>.res;
// the resource containers go beside them, or into the --containers folder
// (where the build finishes them with the labs' pictures).
// With --depfile, a make-style dependency file lists every manifest and
// source read, so the build reruns the compiler when one changes.
#include "Tools/ContentCompiler.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::string EscapeForDepfile(const std::string& path)
{
    std::string out;
    for (const char c : path) {
        if (c == ' ' || c == '#' || c == '\\') {
            out.push_back('\\');
        } else if (c == '$') {
            out.push_back('$');
        }
        out.push_back(c);
    }
    return out;
}

int Usage()
{
    std::cerr << "usage: zaravi-rc --out FOLDER [--name SHORTNAME] [--depfile FILE] [--containers FOLDER] "
                 "MANIFEST...\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string outFolder;
    std::string shortName = "Zaravi";
    std::string depfile;
    std::string containerFolder;
    std::vector<std::string> manifests;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--out" || arg == "--name" || arg == "--depfile" || arg == "--containers") && i + 1 < argc) {
            (arg == "--out"          ? outFolder
             : arg == "--name"       ? shortName
             : arg == "--containers" ? containerFolder
                                     : depfile) = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage();
        } else {
            manifests.push_back(arg);
        }
    }
    if (outFolder.empty() || manifests.empty() || shortName.empty()) {
        return Usage();
    }
    try {
        content::CContentCompiler compiler;
        compiler.SetContainerFolder(containerFolder);
        for (const std::string& manifest : manifests) {
            compiler.ReadManifest(manifest);
        }
        const std::vector<content::fs::path> written = compiler.WriteModules(outFolder, shortName);
        if (written.empty()) {
            std::cerr << "zaravi-rc: the manifests name no module\n";
            return 1;
        }
        if (!depfile.empty()) {
            std::ofstream out(depfile, std::ios::trunc);
            // The lowest module's file, which the build lists as its first
            // output (the one a dependency file is matched against).
            out << EscapeForDepfile(content::fs::absolute(written.front()).string()) << ":";
            for (const content::fs::path& dep : compiler.Dependencies()) {
                out << " \\\n  " << EscapeForDepfile(dep.string());
            }
            out << "\n";
            if (!out) {
                std::cerr << "zaravi-rc: cannot write " << depfile << "\n";
                return 1;
            }
        }
    } catch (const content::ContentError& error) {
        std::cerr << "zaravi-rc: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
