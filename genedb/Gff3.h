#pragma once

// GFF3 annotation text as NCBI, prokka and prodigal write it: nine tab-separated columns,
// attributes "name=value;..." with %XX escapes, comment and directive lines starting with '#',
// and an optional sequence section after a "##FASTA" line.
//
// Read here rather than with Debian's libgff (gffread's parser): libgff reshapes a file into
// transcripts (a gene with a CDS child becomes a transcript whose exons hold the CDS
// attributes, a tRNA swallows its gene), keeps %XX escapes, drops repeated IDs and Parent
// links to missing features without telling the caller, and prints its warnings to stderr;
// makedb needs every line as written and must say itself what it left out.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pembrask::genedb {

struct GffFeature {
    size_t line = 0;
    std::string seqid;  // the sequence the feature lies on, unescaped
    std::string type;   // column 3: gene, CDS, tRNA, exon, ...
    int64_t start = 0;  // 1-based, inclusive
    int64_t end = 0;
    char strand = '.';                                            // '+', '-' or '.'
    std::vector<std::pair<std::string, std::string>> attributes;  // unescaped, in file order
    std::string id;                                               // the ID attribute
    std::vector<std::string> parents;  // the Parent attribute, one ID each

    // The value of an attribute; empty when absent.
    const std::string& Value(const std::string& name) const;
};

// A line that is neither a feature, a comment nor blank, with why; also a feature line whose
// strand is not '+', '-' or '.', or whose locus_tag is blank.
struct GffProblem {
    size_t line = 0;
    std::string reason;
};

struct GffFile {
    std::vector<GffFeature> features;  // in file order
    std::vector<GffProblem> malformed;
    bool hasFasta = false;  // a ##FASTA section follows the features
    size_t fastaLine = 0;   // line number of the section's first line
    std::string fasta;      // the section's text
};

GffFile ParseGff3(const std::string& text);

// Undoes GFF3's %XX escapes ("%2C" is a comma, "%3B" a semicolon); a '%' not followed by two
// hex digits stays as it is.
std::string DecodeGffEscapes(const std::string& text);

}  // namespace pembrask::genedb
