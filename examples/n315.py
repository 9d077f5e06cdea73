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
    """Rows of (locus, gene, start, end, strand, product) from the committed gene calls (GFF3
    CDS lines carrying locus_tag and product); start and end are 1-based, inclusive."""
    genes = []
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            fields = line.rstrip("\n").split("\t")
            if fields[2] != "CDS":
                continue
            attrs = dict(a.split("=", 1) for a in fields[8].split(";") if "=" in a)
            locus = attrs["locus_tag"]
            genes.append((locus, attrs.get("gene", locus), int(fields[3]), int(fields[4]), fields[6],
                          attrs.get("product", "")))
    return genes


def gene_sequence(genome, start, end, strand):
    """The coding strand of a gene, 5' to 3'."""
    seq = genome[start - 1:end]
    return reverse_complement(seq) if strand == "-" else seq
