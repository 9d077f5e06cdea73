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

// Writes the records as FASTA into a build folder beside outPath, runs
//   makeblastdb -dbtype nucl -in <file> -out NAME -title NAME
// there (outPath's folder is made when missing), NAME being outPath's last part, and puts the
// new database in place as the alias NAME.nal in one step (DatabaseSwap.h). Without
// -parse_seqids, so that a hit's definition line is the whole title. False with the user's
// message in error when the folder or file cannot be made or makeblastdb cannot be started or
// fails; the old database is then as it was.
bool MakeBlastDatabase(const std::vector<GeneRecord>& records, const std::string& outPath,
                       const std::string& makeblastdb, std::string& error);

}  // namespace pembrask::genedb
