"""Shared helpers of the example scripts: the genome, the committed gene table and the
gene sequences cut out of the genome."""
import gzip

GENOME = "/usr/share/doc/ragout/examples/S.Aureus/references/N315.fasta.gz"

_COMPLEMENT = str.maketrans("ACGTNacgtn", "TGCANtgcan")


def reverse_complement(seq):
    return seq.translate(_COMPLEMENT)[::-1]


def read_genome(path=GENOME):
    """The one chromosome of the FASTA file (gzip or plain), upper case."""
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt") as f:
        lines = [line.strip() for line in f if not line.startswith(">")]
    return "".join(lines).upper()


def read_gene_table(path):
    """Rows of (locus, gene, start, end, strand, product); start and end are 1-based, inclusive."""
    genes = []
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            locus, gene, start, end, strand, product = line.rstrip("\n").split("\t")
            genes.append((locus, gene, int(start), int(end), strand, product))
    return genes


def gene_sequence(genome, start, end, strand):
    """The coding strand of a gene, 5' to 3'."""
    seq = genome[start - 1:end]
    return reverse_complement(seq) if strand == "-" else seq


def definition_line(locus, gene, product):
    # The second word is the gene: that is the word the N315 hit-name rule reads.
    return "%s %s %s" % (locus, gene, product)
