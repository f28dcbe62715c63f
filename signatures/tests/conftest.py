"""The pipeline's package is imported from signatures/, as the entry point does."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
