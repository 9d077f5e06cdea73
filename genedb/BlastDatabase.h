#pragma once

// Turning gene records into the BLAST nucleotide database a run searches, with BLAST+'s
// makeblastdb.

#include <string>
#include <vector>

#include "genedb/GeneSet.h"

namespace pembrask::genedb {

// The program to start for a name: the name itself when it holds a '/', else the first
// executable file of that name in the folders of PATH. Empty when there is none.
std::string FindProgram(const std::string& name);

// Writes the records as FASTA to a temporary file beside outPath, runs
//   makeblastdb -dbtype nucl -in <file> -out NAME -title NAME
// in outPath's folder (made when missing), NAME being outPath's last part, and removes the
// file again. Without -parse_seqids, so that a hit's definition line is the whole title.
// False with the user's message in error when the folder or file cannot be made or
// makeblastdb cannot be started or fails.
bool MakeBlastDatabase(const std::vector<GeneRecord>& records, const std::string& outPath,
                       const std::string& makeblastdb, std::string& error);

}  // namespace pembrask::genedb
